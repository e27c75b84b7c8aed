# The app's icons, drawn once as voltwise.svg and converted on every build where it changed:
# 32x32, 128x128 and 128x128@2x (256x256) PNG, voltwise.ico, voltwise.icns, the Linux desktop
# entry voltwise.desktop, and a resource with the PNGs that the window shows as its icon.
find_program(VOLTWISE_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(VOLTWISE_IMAGEMAGICK convert REQUIRED)
find_program(VOLTWISE_GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(icon_source ${CMAKE_CURRENT_SOURCE_DIR}/icons/voltwise.svg)
set(icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icons)
set(icon_pngs)
foreach(size_name 32:32x32 128:128x128 256:128x128@2x)
  string(REPLACE ":" ";" size_name ${size_name})
  list(GET size_name 0 pixels)
  list(GET size_name 1 name)
  add_custom_command(
    OUTPUT ${icon_dir}/${name}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
    COMMAND ${VOLTWISE_RSVG_CONVERT} -w ${pixels} -h ${pixels} -o ${icon_dir}/${name}.png ${icon_source}
    DEPENDS ${icon_source}
    VERBATIM)
  list(APPEND icon_pngs ${icon_dir}/${name}.png)
endforeach()
list(GET icon_pngs 0 icon_32)
list(GET icon_pngs 1 icon_128)
list(GET icon_pngs 2 icon_256)

add_custom_command(
  OUTPUT ${icon_dir}/voltwise.ico
  COMMAND ${VOLTWISE_IMAGEMAGICK} ${icon_pngs} ${icon_dir}/voltwise.ico
  DEPENDS ${icon_pngs}
  VERBATIM)
add_custom_command(
  OUTPUT ${icon_dir}/voltwise.icns
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/icons/make_icns.py ${icon_dir}/voltwise.icns
          icp5=${icon_32} ic07=${icon_128} ic08=${icon_256}
  DEPENDS ${icon_pngs} ${CMAKE_CURRENT_SOURCE_DIR}/icons/make_icns.py
  VERBATIM)
configure_file(icons/voltwise.desktop.in ${icon_dir}/voltwise.desktop @ONLY)

set(icon_resource ${icon_dir}/icon_resource.c)
add_custom_command(
  OUTPUT ${icon_resource}
  COMMAND ${VOLTWISE_GLIB_COMPILE_RESOURCES} --generate-source --manual-register
          --c-name voltwise_icons --sourcedir ${icon_dir} --target ${icon_resource}
          ${CMAKE_CURRENT_SOURCE_DIR}/icons/icons.gresource.xml
  DEPENDS ${icon_pngs} ${CMAKE_CURRENT_SOURCE_DIR}/icons/icons.gresource.xml
  VERBATIM)
add_custom_target(voltwise_icons ALL DEPENDS ${icon_dir}/voltwise.ico ${icon_dir}/voltwise.icns)
add_library(voltwise_icon_resource STATIC ${icon_resource})
target_link_libraries(voltwise_icon_resource PRIVATE PkgConfig::GTK3)

add_test(NAME host.icons COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/icons/icons.test.py ${icon_dir})
find_program(VOLTWISE_DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
add_test(NAME host.desktop_entry COMMAND ${VOLTWISE_DESKTOP_FILE_VALIDATE} ${icon_dir}/voltwise.desktop)
