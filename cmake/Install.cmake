# What `cmake --install` puts under the prefix: the two programs, the manual,
# the desktop entry, the icon, the AppStream metainfo, the man pages and the
# licence. The manual's folder relative to the programs' is built into the
# window, so an installed program finds it wherever the prefix is.
set(MIVORA_APP_ID io.github.mivora.Mivora)
set(MIVORA_HELP_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/mivora)
set(MIVORA_ICON_SIZES 16 24 32 48 64 128 256)

install(TARGETS mivora-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES res/linux/mivora-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES LICENSE README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/mivora)

if(MIVORA_BUILD_GUI)
  install(TARGETS mivora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES res/help.html DESTINATION ${MIVORA_HELP_INSTALL_DIR})
  install(FILES res/linux/${MIVORA_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES res/linux/${MIVORA_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES res/icons/app/mivora.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${MIVORA_APP_ID}.svg)
  foreach(size IN LISTS MIVORA_ICON_SIZES)
    install(FILES res/icons/app/mivora-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${MIVORA_APP_ID}.png)
  endforeach()
  install(FILES res/linux/mivora.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
