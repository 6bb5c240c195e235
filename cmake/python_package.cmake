# The Python package `moki` (python/moki/): installed into the prefix's
# Python path with a _paths.py that tells it where libmoki.so.3 and
# make-demo-node were installed, relative to itself so the tree can move.
#
# MOKI_PYTHON_DIR, relative to the prefix unless absolute: by default
# lib/python3/dist-packages under /usr (where Debian's python3 of any 3.x
# looks), else lib/python3.X/dist-packages for the python3 found (under
# /usr/local that is on Debian's path; under another prefix, PYTHONPATH).
find_program(MOKI_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(MOKI_PYTHON3 python3)
set(moki_python_default lib/python3/dist-packages)
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr" AND MOKI_PYTHON3)
  execute_process(COMMAND ${MOKI_PYTHON3} -c "import sys; print('%d.%d' % sys.version_info[:2])"
                  OUTPUT_VARIABLE moki_python_version OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(moki_python_version)
    set(moki_python_default lib/python${moki_python_version}/dist-packages)
  endif()
endif()
set(MOKI_PYTHON_DIR ${moki_python_default} CACHE PATH
    "Where cmake --install puts the Python package moki (relative to the prefix)")
if(IS_ABSOLUTE "${MOKI_PYTHON_DIR}")
  set(moki_python_full ${MOKI_PYTHON_DIR})
else()
  set(moki_python_full ${CMAKE_INSTALL_PREFIX}/${MOKI_PYTHON_DIR})
endif()
# From the package's own directory to the library's and the programs'.
if(IS_ABSOLUTE "${MOKI_PYTHON_DIR}")
  set(MOKI_PY_LIBRARY_DIR "'${CMAKE_INSTALL_FULL_LIBDIR}'")
  set(MOKI_PY_BIN_DIR "'${CMAKE_INSTALL_FULL_BINDIR}'")
else()
  file(RELATIVE_PATH moki_rel_lib ${moki_python_full}/moki ${CMAKE_INSTALL_FULL_LIBDIR})
  file(RELATIVE_PATH moki_rel_bin ${moki_python_full}/moki ${CMAKE_INSTALL_FULL_BINDIR})
  set(MOKI_PY_LIBRARY_DIR "_here('${moki_rel_lib}')")
  set(MOKI_PY_BIN_DIR "_here('${moki_rel_bin}')")
endif()
configure_file(cmake/python_paths.py.in ${CMAKE_CURRENT_BINARY_DIR}/python/_paths.py @ONLY)
install(DIRECTORY python/moki DESTINATION ${MOKI_PYTHON_DIR}
        PATTERN _paths.py EXCLUDE PATTERN __pycache__ EXCLUDE)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/python/_paths.py DESTINATION ${MOKI_PYTHON_DIR}/moki)
install(FILES docs/python-doors.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
