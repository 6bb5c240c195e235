# The door kit: the public API under include/moki/ that doors build on.
# Kept in its own file so the main list's own blocks stay as they are.
target_include_directories(moki_support PUBLIC
  $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>)
