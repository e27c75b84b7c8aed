# Node.js runs the page's build and tests, the relay's tests, the core's module tests and the
# desktop end-to-end tests. It needs 22 or newer (a line with security fixes): where the system's is
# older, tools/setup.sh installs the project's own into tools/node, and the presets and the
# scripts in tools/ put it first on PATH.
set(VOLTWISE_NODE_MINIMUM 22)
find_program(VOLTWISE_NODE node NO_CACHE)
if(VOLTWISE_NODE AND VOLTWISE_PAGE)
  execute_process(COMMAND ${VOLTWISE_NODE} --version OUTPUT_VARIABLE node_version
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX REPLACE "^v" "" node_version "${node_version}")
  if(node_version VERSION_LESS VOLTWISE_NODE_MINIMUM)
    message(FATAL_ERROR "Node.js ${node_version} (${VOLTWISE_NODE}) is older than "
                        "${VOLTWISE_NODE_MINIMUM}: run tools/setup.sh, then configure with a preset "
                        "(cmake --preset default), which puts the newer Node.js in tools/node first")
  endif()
endif()
