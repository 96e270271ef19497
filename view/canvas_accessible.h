#pragma once

class PickerCanvas;

// The canvases as assistive technology sees them, each a canvas with its place and size: the
// map view named after the map, its value the cell under the pointer ("(3, 4)", as the status
// bar writes it, none while the pointer is away); the tile picker, its value the tile in its
// box ("Tile #5"). Installed once.
void InstallCanvasAccessibility();

// Tells a listening assistive client that the picker's box moved to another tile; nothing when
// none listens or the tile is the one told last.
void AnnouncePickerTile(PickerCanvas* picker);
