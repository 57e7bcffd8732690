# What `cmake --install` puts in place: the programs, the desktop entry, its icon and AppStream
# metainfo, the manual pages and the bash completion of zandrel-cli.
include(GNUInstallDirs)

# The name the desktop entry, the icon and the metainfo share.
set(ZANDREL_DESKTOP_ID example.zandrel.Zandrel)

install(TARGETS zandrel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/man/zandrel-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES data/completion/zandrel-cli
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

if(TARGET zandrel)
  install(TARGETS zandrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES data/man/zandrel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES data/${ZANDREL_DESKTOP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES data/${ZANDREL_DESKTOP_ID}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES data/${ZANDREL_DESKTOP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The render step's companion program, for zandrel-cli's --render: not a command of its own.
if(TARGET zandrel-render)
  install(TARGETS zandrel-render RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/zandrel)
endif()

if(TARGET zandrel-check)
  install(TARGETS zandrel-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES data/man/zandrel-check.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
