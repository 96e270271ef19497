#pragma once

// The position field as assistive technology sees it: a label (static text) whose name, value
// and text are the text it shows, with its place and size on the screen and the place of each
// character. Installed once, by the first field made.
void InstallPositionFieldAccessibility();
