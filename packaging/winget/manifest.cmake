# Writes the winget manifest for an installer: cmake -DINSTALLER=Skyvale-1.2.3-Setup.exe
#   -DVERSION=1.2.3 -DURL=https://... -DSOURCES=packaging/winget -DOUTPUT=dir -P manifest.cmake
# (packaging/windows/CMakeLists.txt runs it after building the installer).
file(SHA256 "${INSTALLER}" SHA256)
string(TOUPPER "${SHA256}" SHA256)
foreach(name Skyvale.Skyvale.yaml Skyvale.Skyvale.installer.yaml Skyvale.Skyvale.locale.en-US.yaml)
  configure_file("${SOURCES}/${name}.in" "${OUTPUT}/${name}" @ONLY)
endforeach()
