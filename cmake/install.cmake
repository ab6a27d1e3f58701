# What `cmake --install` puts where (any prefix, DESTDIR honoured), and the
# Debian packages `cpack -G DEB` makes of it. Each program is a component
# and a package of its own, so that a library one program needs is a
# dependency of its package alone.

install(TARGETS tunlin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tunlin)
install(FILES ${CMAKE_SOURCE_DIR}/varcos.txt
  DESTINATION ${CMAKE_INSTALL_DATADIR}/tunlin COMPONENT tunlin)
install(FILES ${CMAKE_BINARY_DIR}/docs/tunlin.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tunlin)
install(FILES ${CMAKE_SOURCE_DIR}/README.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT tunlin)

install(TARGETS tunlin-curve RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tunlin-curve)
install(FILES ${CMAKE_BINARY_DIR}/docs/tunlin-curve.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tunlin-curve)

set(CPACK_PACKAGE_NAME tunlin)
set(CPACK_PACKAGE_VERSION ${TUNLIN_VERSION})
set(CPACK_PACKAGE_CONTACT "tunlin maintainers <maintainers@users.noreply.c-seed-a964e1a9.example>")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tunlin tunlin-curve)
# Debian's own file names: <package>_<version>_<architecture>.deb.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_TUNLIN_PACKAGE_NAME tunlin)
# Each package's description: its summary line, then the long text. No
# summary is shared, so that each package keeps its own.
set(CPACK_DEBIAN_TUNLIN_DESCRIPTION "frequency curve of a stepper-tuned loop antenna
tunlin computes the coil's inductance, the minimum capacitance and the
capacitance per step of a loop antenna tuned by a variable capacitor that a
stepper motor turns, lists the resonant frequency at every n-th step on an
80x25 text screen and writes that table to the curve file 80loop1.txt.")

set(CPACK_DEBIAN_TUNLIN-CURVE_PACKAGE_NAME tunlin-curve)
# follow loads Hamlib at run time, which shlibdeps cannot see; the package
# names it, from the minor version whose header the build read. A build
# without Hamlib has no follow and needs none.
if(TUNLIN_HAMLIB)
  set(CPACK_DEBIAN_TUNLIN-CURVE_PACKAGE_DEPENDS "libhamlib4 (>= ${HAMLIB_MINOR_VERSION})")
endif()
set(CPACK_DEBIAN_TUNLIN-CURVE_DESCRIPTION "loop antenna curve from measured points, radio following
tunlin-curve fits the step-to-frequency curve of a stepper-tuned loop antenna
to measured points, writes it as tunlin's curve file 80loop1.txt, looks up a
step or a frequency in such a file, draws the curve, and follows a radio's
frequency through Hamlib with the step to drive to.")

include(CPack)
