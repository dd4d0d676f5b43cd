; The Skyvale installer, one for 64-bit and 32-bit Windows. It puts the screen saver
; of the machine's architecture into the system folder, where the Screen Saver list
; looks, skyvale.exe with the README and the licence under Program Files\Skyvale, and
; a Start-menu folder; it registers an uninstaller under Apps and Features and, if
; asked, makes Skyvale the current screen saver.
;
; Built by the Windows cross build (packaging/windows/CMakeLists.txt):
;   makensis -DVERSION=1.2.3 -DFILES=skyvale-files.nsh -DOUTFILE=Skyvale-1.2.3-Setup.exe skyvale.nsi
; where skyvale-files.nsh defines SCR64, SCR32, EXE64, EXE32, README, LICENSE and ICON.
;
; Command line: /S silent; /D=FOLDER the program folder (last, unquoted: a new or empty
; folder, or the one Skyvale is installed in; a silent install into another ends with 2); /CURRENT=1
; makes Skyvale the current screen saver, /CURRENT=0 does not (the wizard offers it
; ticked; a silent install leaves the screen saver alone unless asked).
; The uninstaller takes /S.

Unicode true
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "${FILES}"
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh
!include x64.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Skyvale"
; Skyvale's own key: the screen saver that was current before Skyvale was made so.
!define OWN_KEY "Software\Skyvale"
!define DESKTOP_KEY "Control Panel\Desktop"
!define SCR "Skyvale.scr"
!define PUBLISHER "Skyvale developers"
!define SPI_SETSCREENSAVEACTIVE 17
; SPIF_UPDATEINIFILE | SPIF_SENDWININICHANGE
!define SPIF_PERSIST_AND_TELL 3

Name "Skyvale"
Caption "Skyvale ${VERSION} Setup"
UninstallCaption "Skyvale ${VERSION} Uninstall"
BrandingText "Skyvale ${VERSION}"
OutFile "${OUTFILE}"
; Chosen in .onInit, unless /D= gave one: where an earlier version is, else Program
; Files of the machine's own architecture.
InstallDir ""

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_WELCOMEPAGE_TEXT "This installs Skyvale ${VERSION}, a screen saver that paints imaginary space landscapes.$\r$\n$\r$\nAfterwards Skyvale is in the Screen Saver list of the Windows settings, and its own settings (a picture viewer) are in the Start menu.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE CheckFolderOnLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Skyvale"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Skyvale ${VERSION} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright 2026 the Skyvale developers"

; A 32-bit installer sees the 32-bit registry unless told otherwise; the Uninstall
; entry of a 64-bit program belongs in the 64-bit one.
!macro NativeRegistryView
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
!macroend


; Whether $INSTDIR may take Skyvale's files: $0 is 1 when it may. A folder that holds
; anything is refused unless it is where Skyvale is installed already: its README.txt,
; say, would be replaced, and the uninstaller would delete it.
Function CheckFolder
  StrCpy $0 1
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $1 == $INSTDIR
    Return
  ${EndIf}
  ClearErrors
  FindFirst $1 $2 "$INSTDIR\*"
  ${Unless} ${Errors}
    ${Do}
      ${If} $2 != "."
      ${AndIf} $2 != ".."
        StrCpy $0 0
        ${Break}
      ${EndIf}
      FindNext $1 $2
    ${LoopUntil} ${Errors}
    FindClose $1
  ${EndUnless}
FunctionEnd

!define FOLDER_TAKEN "$INSTDIR already holds other files, which Skyvale would replace and its uninstaller delete. Choose an empty or a new folder."

Function CheckFolderOnLeave
  Call CheckFolder
  ${If} $0 == 0
    MessageBox MB_OK|MB_ICONEXCLAMATION "${FOLDER_TAKEN}"
    Abort
  ${EndIf}
FunctionEnd

; An earlier install in another folder (this one given by /D=) leaves nothing behind.
Function RemoveEarlierFolder
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} $0 != $INSTDIR
    Delete "$0\skyvale.exe"
    Delete "$0\README.txt"
    Delete "$0\LICENSE.txt"
    Delete "$0\uninstall.exe"
    RMDir "$0"
  ${EndIf}
FunctionEnd

Section "-Skyvale" SEC_FILES
  Call RemoveEarlierFolder
  SetOutPath "$INSTDIR"
  File "/oname=README.txt" "${README}"
  File "/oname=LICENSE.txt" "${LICENSE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Skyvale"
  CreateShortcut "$SMPROGRAMS\Skyvale\Uninstall Skyvale.lnk" "$INSTDIR\uninstall.exe"
SectionEnd

; The programs of the machine's architecture: .onInit leaves one of the two sections
; selected. The 64-bit saver belongs in the 64-bit system folder, which this 32-bit
; program reaches only with file-system redirection off (else it lands in SysWOW64).
Section "-64-bit programs" SEC_X64
  SetOutPath "$INSTDIR"
  File "/oname=skyvale.exe" "${EXE64}"
  ${DisableX64FSRedirection}
  SetOutPath "$SYSDIR"
  File "/oname=${SCR}" "${SCR64}"
  CreateShortcut "$SMPROGRAMS\Skyvale\Skyvale settings.lnk" "$SYSDIR\${SCR}" "/c" "$SYSDIR\${SCR}" 0
  ${EnableX64FSRedirection}
SectionEnd

Section "-32-bit programs" SEC_X86
  SetOutPath "$INSTDIR"
  File "/oname=skyvale.exe" "${EXE32}"
  SetOutPath "$SYSDIR"
  File "/oname=${SCR}" "${SCR32}"
  CreateShortcut "$SMPROGRAMS\Skyvale\Skyvale settings.lnk" "$SYSDIR\${SCR}" "/c" "$SYSDIR\${SCR}" 0
SectionEnd

Section "-Uninstall entry" SEC_ENTRY
  ${If} ${RunningX64}
    ${DisableX64FSRedirection}
  ${EndIf}
  ${GetSize} "$SYSDIR" "/M=${SCR} /S=0K /G=0" $1 $2 $3
  ${If} ${RunningX64}
    ${EnableX64FSRedirection}
  ${EndIf}
  ${GetSize} "$INSTDIR" "/S=0K" $0 $2 $3
  IntOp $0 $0 + $1
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Skyvale"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\skyvale.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Make Skyvale the current screen saver" SEC_CURRENT
  ; The path as the Screen Saver settings write it: $SYSDIR names System32 even here.
  StrCpy $1 "$SYSDIR\${SCR}"
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ; Installing again keeps the saver recorded the first time, not Skyvale itself.
  ${If} $0 != $1
    WriteRegStr HKCU "${OWN_KEY}" "PreviousScreenSaver" $0
    ReadRegStr $2 HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
    WriteRegStr HKCU "${OWN_KEY}" "PreviousScreenSaveActive" $2
  ${EndIf}
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $1
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  ReadRegStr $2 HKCU "${DESKTOP_KEY}" "ScreenSaveTimeOut"
  ${If} $2 == ""
    WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveTimeOut" "600"
  ${EndIf}
  System::Call "user32::SystemParametersInfo(i ${SPI_SETSCREENSAVEACTIVE}, i 1, p 0, i ${SPIF_PERSIST_AND_TELL})"
SectionEnd

; Placed after the sections, whose names it uses.
Function .onInit
  SetShellVarContext all
  !insertmacro NativeRegistryView
  ${If} ${RunningX64}
    !insertmacro UnselectSection ${SEC_X86}
  ${Else}
    !insertmacro UnselectSection ${SEC_X64}
  ${EndIf}
  ${If} $INSTDIR == ""
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
      StrCpy $INSTDIR $0
    ${ElseIf} ${RunningX64}
      StrCpy $INSTDIR "$PROGRAMFILES64\Skyvale"
    ${Else}
      StrCpy $INSTDIR "$PROGRAMFILES\Skyvale"
    ${EndIf}
  ${EndIf}
  ; A silent install shows no folder page to refuse a folder on: it ends here, with 2.
  ${If} ${Silent}
    Call CheckFolder
    ${If} $0 == 0
      MessageBox MB_OK|MB_ICONSTOP "${FOLDER_TAKEN}" /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/CURRENT=" $1
  ${If} ${Errors}
    ${If} ${Silent}
      !insertmacro UnselectSection ${SEC_CURRENT}
    ${EndIf}
  ${ElseIf} $1 == "0"
    !insertmacro UnselectSection ${SEC_CURRENT}
  ${ElseIf} $1 != "1"
    MessageBox MB_OK|MB_ICONSTOP "/CURRENT= takes 1 or 0, not $\"$1$\"." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

Function un.onInit
  SetShellVarContext all
  !insertmacro NativeRegistryView
FunctionEnd

; If Skyvale is the current screen saver, the one before it comes back (none, if there
; was none or Skyvale was chosen by hand).
Function un.RestoreScreenSaver
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $0 == "$SYSDIR\${SCR}"
    ReadRegStr $1 HKCU "${OWN_KEY}" "PreviousScreenSaver"
    ${If} $1 == ""
      DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
      StrCpy $2 0
    ${Else}
      WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $1
      ReadRegStr $2 HKCU "${OWN_KEY}" "PreviousScreenSaveActive"
      ${If} $2 == ""
        StrCpy $2 1
      ${EndIf}
    ${EndIf}
    WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" $2
    System::Call "user32::SystemParametersInfo(i ${SPI_SETSCREENSAVEACTIVE}, i $2, p 0, i ${SPIF_PERSIST_AND_TELL})"
  ${EndIf}
  DeleteRegKey HKCU "${OWN_KEY}"
FunctionEnd

Section "Uninstall"
  Call un.RestoreScreenSaver
  ${If} ${RunningX64}
    ${DisableX64FSRedirection}
    Delete "$SYSDIR\${SCR}"
    ${EnableX64FSRedirection}
  ${Else}
    Delete "$SYSDIR\${SCR}"
  ${EndIf}
  Delete "$SMPROGRAMS\Skyvale\Skyvale settings.lnk"
  Delete "$SMPROGRAMS\Skyvale\Uninstall Skyvale.lnk"
  RMDir "$SMPROGRAMS\Skyvale"
  Delete "$INSTDIR\skyvale.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
