// Anchors the game library while its subsystems are written.
