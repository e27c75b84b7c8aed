; The per-user Windows installer: no administrator, the app under
; %LOCALAPPDATA%\Programs\Voltwise, a Start-menu entry, an uninstaller and its entry in
; "Installed apps". The app's own data (courses, settings) lives elsewhere and stays.
;
;   makensis -DVERSION=0.3.3 -DPAYLOAD=<folder> -DICON=<voltwise.ico> -DOUTFILE=<installer.exe> voltwise.nsi
;
; PAYLOAD holds voltwise.exe and everything that goes beside it (arduino-cli.exe, DLLs, notices).
;
; An update: the app starts the verified installer as
;   installer.exe /S /WAITPID=<the app's process id>
; The installer unpacks beside the old folder, waits for that process to end, puts the new folder
; in place of the old one (kept as Voltwise.old until the new version's first start removes it)
; and starts the new version.
Unicode true
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma
ManifestDPIAware true

!ifndef VERSION | PAYLOAD | ICON | OUTFILE
  !error "define VERSION, PAYLOAD, ICON and OUTFILE"
!endif

!include FileFunc.nsh
!include LogicLib.nsh

!define APP_NAME "Voltwise"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Voltwise"
!define MARKER ".voltwise-per-user-install"
; How long an update waits for the running app to end before it gives up.
!define WAIT_LIMIT_MS 60000

Name "${APP_NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP_NAME}"
BrandingText "${APP_NAME} ${VERSION}"
ShowInstDetails nevershow
Icon "${ICON}"
UninstallIcon "${ICON}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${APP_NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${APP_NAME} installer"
VIAddVersionKey "LegalCopyright" "${APP_NAME}"

Page instfiles
UninstPage instfiles

Var waitPid

Function .onInit
  SetShellVarContext current
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/WAITPID=" $waitPid
  ${If} ${Errors}
    StrCpy $waitPid ""
  ${EndIf}
FunctionEnd

; Waits (bounded) for the process that started the update to end.
Function WaitForApp
  ${If} $waitPid == ""
    Return
  ${EndIf}
  ; SYNCHRONIZE access is all waiting needs.
  System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i $waitPid) p.r0'
  ${If} $0 P<> 0
    System::Call 'kernel32::WaitForSingleObject(p r0, i ${WAIT_LIMIT_MS}) i.r1'
    System::Call 'kernel32::CloseHandle(p r0)'
    ${If} $1 != 0
      SetErrorLevel 2
      Abort "${APP_NAME} is still running."
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Install"
  SetShellVarContext current
  ; Everything goes into a fresh folder first (while the app, on an update, is ending); only a
  ; complete one takes the old one's place.
  RMDir /r "$INSTDIR.new"
  SetOutPath "$INSTDIR.new"
  File /r "${PAYLOAD}\*.*"
  FileOpen $0 "$INSTDIR.new\${MARKER}" w
  FileWrite $0 "Installed for this user by the app's own installer, which updates it.$\r$\n"
  FileClose $0
  WriteUninstaller "$INSTDIR.new\uninstall.exe"
  SetOutPath "$TEMP"
  Call WaitForApp

  RMDir /r "$INSTDIR.old"
  ${If} ${FileExists} "$INSTDIR\*.*"
    Rename "$INSTDIR" "$INSTDIR.old"
    ${If} ${Errors}
    ${OrIf} ${FileExists} "$INSTDIR\*.*"
      RMDir /r "$INSTDIR.new"
      SetErrorLevel 3
      Abort "The folder $INSTDIR is in use; close ${APP_NAME} and try again."
    ${EndIf}
  ${EndIf}
  Rename "$INSTDIR.new" "$INSTDIR"

  CreateShortCut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\voltwise.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${APP_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\voltwise.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; After an update the new version starts at once, as the old one asked.
  ${If} $waitPid != ""
    Exec '"$INSTDIR\voltwise.exe"'
  ${EndIf}
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${APP_NAME}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  RMDir /r "$INSTDIR.old"
  RMDir /r "$INSTDIR"
SectionEnd
