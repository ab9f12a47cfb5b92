// Anchors the sdk library while its stand-ins are written.
