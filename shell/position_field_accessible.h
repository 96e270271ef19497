#pragma once

// The position field as assistive technology sees it: a label (static text) whose name, value
// and text are the text it shows, with its place and size on the screen and the place of each
// character. Installed once, by the first field made.
void InstallPositionFieldAccessibility();

// Whether an assistive client listens now (QAccessible::isActive), kept up to date by the
// toolkit's activation calls so that asking costs a move nothing.
bool AssistiveClientListening();
