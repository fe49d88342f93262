# Everything comes from Debian's packages (tools/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)

# libre and librem are asked for together; their headers need these defines,
# without HAVE_STDBOOL_H re_types.h turns bool/true/false into macros.
pkg_check_modules(RE REQUIRED IMPORTED_TARGET librem libre)
pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(CRYPTO REQUIRED IMPORTED_TARGET libcrypto)
pkg_check_modules(SPEEX REQUIRED IMPORTED_TARGET speex)
pkg_check_modules(SPEEXDSP REQUIRED IMPORTED_TARGET speexdsp)
pkg_check_modules(OPUS REQUIRED IMPORTED_TARGET opus)
pkg_check_modules(SPANDSP REQUIRED IMPORTED_TARGET spandsp)
pkg_check_modules(WEBRTC_APM REQUIRED IMPORTED_TARGET webrtc-audio-processing)
pkg_check_modules(PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
# The C++ build: a Lua error unwinds our frames as an exception, so the
# destructors of what a script function holds still run.
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.3-c++)
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
# Tests press keys on their own X server.
pkg_check_modules(XTST IMPORTED_TARGET xtst)

# No pkg-config files for these two.
find_library(GSM_LIBRARY gsm REQUIRED)
find_path(GSM_INCLUDE_DIR gsm.h PATH_SUFFIXES gsm REQUIRED)
find_library(QSCINTILLA_LIBRARY qscintilla2_qt6 REQUIRED)
find_path(QSCINTILLA_INCLUDE_DIR Qsci/qsciscintilla.h
  PATHS ${Qt6Core_INCLUDE_DIRS} /usr/include/${CMAKE_LIBRARY_ARCHITECTURE}/qt6 REQUIRED)

# libre and librem with the defines their headers need; every target that
# includes them links this.
add_library(vorn_deps INTERFACE)
target_compile_definitions(vorn_deps INTERFACE
  HAVE_INTTYPES_H HAVE_STDBOOL_H HAVE_INET6 RELEASE)
target_link_libraries(vorn_deps INTERFACE PkgConfig::RE)

add_library(vorn_gsm INTERFACE)
target_include_directories(vorn_gsm INTERFACE ${GSM_INCLUDE_DIR})
target_link_libraries(vorn_gsm INTERFACE ${GSM_LIBRARY})

# The editor widget; Qt Widgets comes with it.
add_library(vorn_qscintilla INTERFACE)
target_include_directories(vorn_qscintilla INTERFACE ${QSCINTILLA_INCLUDE_DIR})
target_link_libraries(vorn_qscintilla INTERFACE ${QSCINTILLA_LIBRARY} Qt6::Widgets)
