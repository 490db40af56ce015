# Writes a piece of Debian's winetricks script, from the declaration of one
# verb on, as a seed: the whole script would make every input as long.
if(NOT EXISTS "${SCRIPT}")
  return()
endif()
file(READ "${SCRIPT}" text)
string(FIND "${text}" "\nw_metadata vcrun2010 " start)
if(start LESS 0)
  return()
endif()
string(SUBSTRING "${text}" ${start} 6000 piece)
file(WRITE "${OUTPUT}" "${piece}")
