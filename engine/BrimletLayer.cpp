// Anchors the engine library while it has no other sources.
namespace com::brimlet { int brimletLayerAnchor = 0; }
