# The Debian package, built by scripts/package.sh through CPack. The folder installation
# (`cmake --install build --prefix DIR`) stays as it is; the package's files are the
# component "deb", which a plain install leaves out:
#   /usr/lib/quorvex/         the same files as the folder: the programs find their engine,
#                             system-proxy libraries, "bak.pac", "font/" and "quorproxy/"
#                             beside their real executable (/proc/self/exe); and the marker
#                             "package-installation"
#   /usr/bin/                 quorvex and quorvex-cli, as links to their real executables
#   /lib/systemd/system/      the whole-machine helper's unit (maintainer scripts enable it)
#   /usr/share/...            desktop entry, hicolor icons, AppStream metainfo, manual pages,
#                             bash completion, copyright and changelog
# packaging/check-package.sh (the CTest "package_deb") compares /usr/lib/quorvex/ with a
# folder installation, so a file added to one and not the other is noticed.

set(QUORVEX_PACKAGE_MAINTAINER "Quorvex developers <packages@quorvex.invalid>"
  CACHE STRING "Maintainer of the Debian package (name <address>)")
set(QUORVEX_APP_ID io.github.quorvex.Quorvex)
set(deb_program_dir lib/quorvex)
set(deb_source ${PROJECT_SOURCE_DIR}/packaging)
set(deb_build ${CMAKE_BINARY_DIR}/deb)

install(TARGETS quorvex quorvex-cli quorvex-update RUNTIME DESTINATION ${deb_program_dir}
  COMPONENT deb EXCLUDE_FROM_ALL)
install(TARGETS links sysproxy sysproxy-stop LIBRARY DESTINATION ${deb_program_dir} COMPONENT deb EXCLUDE_FROM_ALL)
install(TARGETS quorlink RUNTIME DESTINATION ${deb_program_dir}/quorproxy COMPONENT deb EXCLUDE_FROM_ALL)
install(TARGETS quorvex-netd quorvex-machine-tunnel RUNTIME DESTINATION ${deb_program_dir}
  COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/sysproxy/bak.pac DESTINATION ${deb_program_dir} COMPONENT deb EXCLUDE_FROM_ALL)
# The one file a folder installation lacks: it tells the programs to keep each user's files in
# that user's XDG folders (common/user_dirs.h).
install(FILES ${deb_source}/package-installation DESTINATION ${deb_program_dir} COMPONENT deb EXCLUDE_FROM_ALL)

# Links, made here and installed as they are. The font is fonts-roboto-unhinted's own file
# (a dependency), not a second copy; links inside /usr are relative, as Debian wants them.
function(quorvex_deb_link target link_name destination)
  file(RELATIVE_PATH relative /usr/${destination} ${target})
  file(MAKE_DIRECTORY ${deb_build}/links/${destination})
  file(CREATE_LINK ${relative} ${deb_build}/links/${destination}/${link_name} SYMBOLIC)
  install(FILES ${deb_build}/links/${destination}/${link_name} DESTINATION ${destination}
    COMPONENT deb EXCLUDE_FROM_ALL)
endfunction()
quorvex_deb_link(${QUORVEX_ROBOTO_TTF} RobotoRegular.ttf ${deb_program_dir}/font)
quorvex_deb_link(/usr/${deb_program_dir}/quorvex quorvex bin)
quorvex_deb_link(/usr/${deb_program_dir}/quorvex-cli quorvex-cli bin)

# Texts that name the release.
execute_process(COMMAND date -u -R -d "${QUORVEX_RELEASE_DATE} 12:00"
  OUTPUT_VARIABLE QUORVEX_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${deb_source}/${QUORVEX_APP_ID}.metainfo.xml.in ${deb_build}/${QUORVEX_APP_ID}.metainfo.xml @ONLY)
configure_file(${deb_source}/changelog.in ${deb_build}/doc/changelog @ONLY)
configure_file(${deb_source}/quorvex-cli.1.in ${deb_build}/man/quorvex-cli.1 @ONLY)
configure_file(${deb_source}/quorvex.1.in ${deb_build}/man/quorvex.1 @ONLY)
# The whole-machine helper's unit, naming the helper where the package puts it; in /lib, where
# Debian 12 keeps the units of its packages (relative to the /usr prefix).
set(NETD /usr/${deb_program_dir}/quorvex-netd)
configure_file(${PROJECT_SOURCE_DIR}/netd/quorvex-netd.service.in ${deb_build}/quorvex-netd.service @ONLY)
install(FILES ${deb_build}/quorvex-netd.service DESTINATION ../lib/systemd/system COMPONENT deb EXCLUDE_FROM_ALL)

# Manual pages and the changelog compressed as Debian installs them (no name or time stamp in
# the gzip header, so that the package is the same from one build to the next).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(deb_generated)
foreach(text IN ITEMS man/quorvex-cli.1 man/quorvex.1 doc/changelog)
  add_custom_command(OUTPUT ${deb_build}/${text}.gz
    COMMAND ${GZIP_PROGRAM} -9nkf ${deb_build}/${text}
    DEPENDS ${deb_build}/${text}
    VERBATIM)
  list(APPEND deb_generated ${deb_build}/${text}.gz)
endforeach()

# The icon in the hicolor theme: the skin's SVG as it is, and PNGs rendered from it.
set(icon_svg ${QUORVEX_SKIN_DIR}/client/icons/quorvex.svg)
install(FILES ${icon_svg} DESTINATION share/icons/hicolor/scalable/apps COMPONENT deb EXCLUDE_FROM_ALL)
foreach(size IN ITEMS 16 22 24 32 48 64 128 256)
  set(png ${deb_build}/icons/${size}x${size}/quorvex.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${deb_build}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} --format=png --width=${size} --height=${size} --output=${png} ${icon_svg}
    DEPENDS ${icon_svg}
    VERBATIM)
  list(APPEND deb_generated ${png})
  install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps COMPONENT deb EXCLUDE_FROM_ALL)
endforeach()
add_custom_target(deb_files ALL DEPENDS ${deb_generated})

install(FILES ${deb_source}/${QUORVEX_APP_ID}.desktop DESTINATION share/applications COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${deb_build}/${QUORVEX_APP_ID}.metainfo.xml DESTINATION share/metainfo COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${deb_build}/man/quorvex-cli.1.gz ${deb_build}/man/quorvex.1.gz DESTINATION share/man/man1
  COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${deb_source}/quorvex-cli.bash-completion DESTINATION share/bash-completion/completions
  RENAME quorvex-cli COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${deb_source}/copyright ${deb_build}/doc/changelog.gz DESTINATION share/doc/quorvex
  COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${deb_source}/lintian-overrides DESTINATION share/lintian/overrides RENAME quorvex
  COMPONENT deb EXCLUDE_FROM_ALL)

# What an installation holds, built without the tests: installed_programs for a folder
# (scripts/demo.sh), deb_content for the package (scripts/package.sh).
add_custom_target(installed_programs)
add_dependencies(installed_programs quorvex quorvex-cli quorvex-update links sysproxy sysproxy-stop quorlink
  quorvex-netd quorvex-machine-tunnel)
add_custom_target(deb_content)
add_dependencies(deb_content installed_programs deb_files)
# CPack installs what is built; it does not build the tests first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VENDOR "Quorvex developers")
set(CPACK_PACKAGE_CONTACT ${QUORVEX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VPN client for the Quorvex subscription service")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Sign in to the Quorvex subscription service, pick one of its servers and switch
the tunnel on and off with one button. While it is on, the desktop proxy
settings point at a local HTTP proxy (privoxy), which forwards the traffic over
ShadowsocksR or VMess (v2ray) to the chosen server. quorvex-cli offers the same
flows on the command line.")
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Quorvex;deb;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/quorvex)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs it runs: privoxy (the local HTTP proxy), v2ray (the VMess core), nft and ip
# (the whole-machine helper); and what it reads: the font, GNOME's proxy settings schema.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "privoxy, v2ray, nftables, iproute2, fonts-roboto-unhinted, gsettings-desktop-schemas")
# Debian's GNOME shows tray icons only with this extension. Suggested, not recommended: it
# depends on GNOME Shell, which apt would otherwise pull onto every other desktop too.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-shell-extension-appindicator")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Our own maintainer scripts (the helper's group and unit); CPack's would run ldconfig for
# the libraries below /usr/lib, which are private here.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${deb_source}/postinst ${deb_source}/prerm ${deb_source}/postrm)
include(CPack)

add_test(NAME package_deb COMMAND ${PROJECT_SOURCE_DIR}/packaging/check-package.sh ${CMAKE_BINARY_DIR})
set_tests_properties(package_deb PROPERTIES LABELS package TIMEOUT 600)
# The package installed into a throw-away Debian 12 root and used there (about three minutes,
# most of it debootstrap and apt downloading from Debian's mirror); skipped without root.
add_test(NAME package_install COMMAND ${PROJECT_SOURCE_DIR}/packaging/install-check.sh ${CMAKE_BINARY_DIR} --connect)
set_tests_properties(package_install PROPERTIES LABELS "package;e2e" TIMEOUT 900 SKIP_RETURN_CODE 77)
# Each runs CPack on this build folder, which builds its preinstall target there: one at a time.
set_tests_properties(package_deb package_install PROPERTIES RESOURCE_LOCK quorvex_cpack)
