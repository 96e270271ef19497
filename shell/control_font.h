#pragma once

// Makes "Tahoma" at 8 points, normal weight, drawn at the best quality, the default font of
// every control created from now on (a similar face stands in where Tahoma is missing).
// Menus, tooltips and the status bar keep the system's font.
void SetDefaultControlFont();
