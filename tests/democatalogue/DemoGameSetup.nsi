; The installer of the demo catalogue's game, as a game's own setup program
; comes: a wizard that asks for the folder, copies the game, and makes a
; Start Menu shortcut and a Desktop shortcut; the Desktop one starts the game
; with a flag, as games' shortcuts often do. /S installs without asking.
; Built by CMake: makensis -DGAME=<demogame.exe> -DOUTFILE=<setup.exe> DemoGameSetup.nsi
Unicode true
Target amd64-unicode
SetCompressor zlib
Name "Marrowgate Demo Game"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Demo Game"
RequestExecutionLevel user
ShowInstDetails show

Page directory
Page instfiles

Section "Demo Game"
  SetOutPath "$INSTDIR"
  File "/oname=demogame.exe" "${GAME}"
  CreateDirectory "$SMPROGRAMS\Demo Game"
  CreateShortCut "$SMPROGRAMS\Demo Game\Demo Game.lnk" "$INSTDIR\demogame.exe"
  CreateShortCut "$DESKTOP\Demo Game (Windowed).lnk" "$INSTDIR\demogame.exe" "-windowed"
SectionEnd
