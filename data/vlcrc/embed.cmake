# Compiles the two player profile templates into a library as byte arrays, so
# the program carries them and needs no data file at run time.
set(VELMORA_VLCRC_DIR ${CMAKE_CURRENT_LIST_DIR})

function(velmora_embed_vlcrc target)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/vlcrc_templates.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DNORMAL=${VELMORA_VLCRC_DIR}/normal.vlcrc -DDESKTOP=${VELMORA_VLCRC_DIR}/desktop.vlcrc
            -DOUT=${out} -P ${VELMORA_VLCRC_DIR}/embed_script.cmake
    DEPENDS ${VELMORA_VLCRC_DIR}/normal.vlcrc ${VELMORA_VLCRC_DIR}/desktop.vlcrc
            ${VELMORA_VLCRC_DIR}/embed_script.cmake
    COMMENT "Embedding the player profile templates"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
