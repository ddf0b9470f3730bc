# Debian's hardening flags, as dpkg-buildflags gives them with every hardening feature
# asked for (stack protector, _FORTIFY_SOURCE, RELRO and BIND_NOW), for the builds a
# package is made from: optimised builds without sanitizers. The flags' own -O and -g
# are left out (the build type chooses those). Every path of the source and build
# folders is written into the objects relative to them, so that two builds in two
# folders give the same program.
option(KLAVIATURA_HARDENING "Build optimised builds with Debian's hardening flags" ON)

if(KLAVIATURA_HARDENING AND KLAVIATURA_SANITIZE STREQUAL ""
    AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  find_program(KLAVIATURA_DPKG_BUILDFLAGS dpkg-buildflags)
  if(KLAVIATURA_DPKG_BUILDFLAGS)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
          ${KLAVIATURA_DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
      separate_arguments(flags UNIX_COMMAND "${flags}")
      foreach(flag IN LISTS flags)
        if(flag MATCHES "^-O|^-g$|^-ffile-prefix-map=")
          continue()
        endif()
        if(kind STREQUAL LDFLAGS)
          add_link_options(${flag})
        else()
          add_compile_options(${flag})
        endif()
      endforeach()
    endforeach()
  else()
    message(STATUS "dpkg-buildflags not found: built without Debian's hardening flags")
  endif()
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
    -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
endif()
