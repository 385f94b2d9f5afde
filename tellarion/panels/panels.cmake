# The authoring program's panel files, compiled into the program folder from the descriptions
# beside this file, with their backgrounds drawn at build time. The order of each description's
# controls is the order in which the program adds them (panelbuild/panel_rows.cpp).
set(TELLARION_PANEL_NAMES Tellarion TellarionShowProperties TellarionPictureProperties TellarionColorProperties
    TellarionFadeProperties TellarionEffectProperties TellarionUnknownProperties TellarionAudioProperties
    TellarionSaveAs TellarionPackShow CACHE INTERNAL "the authoring program's panel files")
set(TELLARION_PANEL_TARGETS)
foreach(name IN LISTS TELLARION_PANEL_NAMES)
  norv_add_panel(PANEL ${name}.pnl DESCRIPTION ${CMAKE_CURRENT_LIST_DIR}/${name}.json
                 PICTURES ${CMAKE_CURRENT_LIST_DIR}/draw_backgrounds.sh)
  string(MAKE_C_IDENTIFIER "${name}.pnl" target)
  list(APPEND TELLARION_PANEL_TARGETS panel_${target})
endforeach()
add_custom_target(tellarion_panels DEPENDS ${TELLARION_PANEL_TARGETS})
