# Imported targets for the libraries that scripts/build-deps.sh cross-builds.
if(NOT ZP_DEPS_PREFIX OR NOT EXISTS "${ZP_DEPS_PREFIX}/lib/libsqlite3.a")
    message(FATAL_ERROR "ZP_DEPS_PREFIX does not hold the built dependencies; run scripts/setup.sh")
endif()

set(ZP_MINGW_SYSROOT /usr/x86_64-w64-mingw32)

function(zp_import name lib)
    add_library(${name} STATIC IMPORTED GLOBAL)
    set_target_properties(${name} PROPERTIES
        IMPORTED_LOCATION "${lib}"
        INTERFACE_INCLUDE_DIRECTORIES "${ZP_DEPS_PREFIX}/include")
    if(ARGN)
        set_property(TARGET ${name} PROPERTY INTERFACE_LINK_LIBRARIES ${ARGN})
    endif()
endfunction()

# The static zlib of Debian's MinGW package, never its import library.
zp_import(zp::zlib   "${ZP_MINGW_SYSROOT}/lib/libz.a")
zp_import(zp::sqlite3 "${ZP_DEPS_PREFIX}/lib/libsqlite3.a")
zp_import(zp::jpeg   "${ZP_DEPS_PREFIX}/lib/libjpeg.a")
zp_import(zp::png    "${ZP_DEPS_PREFIX}/lib/libpng16.a" zp::zlib)
zp_import(zp::tiff   "${ZP_DEPS_PREFIX}/lib/libtiff.a" zp::jpeg zp::zlib)
zp_import(zp::gtest  "${ZP_DEPS_PREFIX}/lib/libgtest.a")
zp_import(zp::gmock  "${ZP_DEPS_PREFIX}/lib/libgmock.a" zp::gtest)
