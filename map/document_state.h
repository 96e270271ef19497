#pragma once

// Whether a map is open and whether it equals its file.
enum class DocumentState { NoMap = 0, Unsaved = 1, Saved = 2 };
