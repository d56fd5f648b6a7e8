# The installed engine: Brimlet::runtime, Brimlet::nme (the platform layer) and Brimlet::brimlet.
# The libraries the layers are built on are linked into them privately, so there is nothing else
# to find: a program on the engine needs their run-time libraries, not their headers.
include(${CMAKE_CURRENT_LIST_DIR}/BrimletTargets.cmake)
