// Anchors the game library while it has no other sources.
int quorvexGameLayerAnchor = 0;
