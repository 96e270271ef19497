#pragma once

#include <QString>

// Plays a sound file (any format libsndfile reads, WAV above all) through the default sound
// device and returns once it has finished. A missing or unreadable file, or no usable sound
// device, makes it return at once without a word.
void PlaySoundSync(const QString& path);
