#pragma once
void drawRiver();
