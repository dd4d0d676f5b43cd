#pragma once
void drawWaterReflection();
