# Debian's JUCE leaves out its bundled copies of these libraries, so the system ones are linked.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VEK_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
    libpng libjpeg flac vorbis vorbisenc vorbisfile ogg zlib libcurl)

add_library(vek_system_libraries INTERFACE)
target_link_libraries(vek_system_libraries INTERFACE PkgConfig::VEK_SYSTEM_LIBS)
