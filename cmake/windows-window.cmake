# Qt's own Chinese texts inside a Windows program of the window (included by
# ui/CMakeLists.txt on Windows): qtbase_zh_CN.qm from Debian's
# qt6-translations-l10n, and a qt.conf naming the resource folder that holds
# it as Qt's translations folder. A Qt built elsewhere has no translations
# folder beside kelvo.exe, so without them the file dialogs and Qt's standard
# buttons would stay in English when the window speaks Chinese.
set(KELVO_QT_TRANSLATIONS /usr/share/qt6/translations CACHE PATH "The host's folder of Qt's translations")

function(kelvo_windows_qt_texts target)
  set(qm ${KELVO_QT_TRANSLATIONS}/qtbase_zh_CN.qm)
  if(NOT EXISTS ${qm})
    message(WARNING "${qm} is missing (qt6-translations-l10n): Qt's dialogs in ${target} speak English only")
    return()
  endif()
  set(conf ${CMAKE_BINARY_DIR}/kelvo-windows-qt.conf)
  file(WRITE ${conf} "[Paths]\nTranslations = :/qt-translations\n")
  set(qrc ${CMAKE_CURRENT_BINARY_DIR}/${target}-windows.qrc)
  file(WRITE ${qrc} "<RCC>
  <qresource prefix=\"/qt/etc\"><file alias=\"qt.conf\">${conf}</file></qresource>
  <qresource prefix=\"/qt-translations\"><file alias=\"qtbase_zh_CN.qm\">${qm}</file></qresource>
</RCC>
")
  set_target_properties(${target} PROPERTIES AUTORCC ON)
  target_sources(${target} PRIVATE ${qrc})
endfunction()

kelvo_windows_qt_texts(kelvo)
