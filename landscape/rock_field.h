#pragma once
void drawRockField();
