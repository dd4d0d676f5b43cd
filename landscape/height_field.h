#pragma once
void drawHeightField();
