# The installed engine: Brimlet::runtime, Brimlet::nme (the platform layer) and Brimlet::brimlet.
include(${CMAKE_CURRENT_LIST_DIR}/BrimletDependencies.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/BrimletTargets.cmake)
