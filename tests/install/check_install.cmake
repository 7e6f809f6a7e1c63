# Installs the build into PREFIX and checks what a desktop needs from it.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}): ${err}")
endif()

set(desktop "${PREFIX}/share/applications/zyntra-communicator.desktop")
foreach(file bin/zyntra-communicator bin/zyntractl bin/zyntra-boxsim
             share/applications/zyntra-communicator.desktop
             share/icons/hicolor/scalable/apps/zyntra-communicator.svg)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The entry starts the program by its installed name and shows the icon
# installed beside it.
file(STRINGS "${desktop}" lines)
foreach(wanted "[Desktop Entry]" "Type=Application" "Name=Zyntra Communicator" "Exec=zyntra-communicator"
               "Icon=zyntra-communicator" "Terminal=false")
  list(FIND lines "${wanted}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${desktop} lacks the line '${wanted}'")
  endif()
endforeach()

# The installed program runs without a display when asked for its version.
execute_process(COMMAND "${PREFIX}/bin/zyntra-communicator" --version
                RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "zyntra-communicator ${VERSION}\n")
  message(FATAL_ERROR "installed --version gave ${rc}: '${out}'")
endif()
