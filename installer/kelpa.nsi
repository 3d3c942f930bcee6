; Kelpa's per-user installer: no administrator rights, into the user's local programs folder, with
; an uninstaller; both run silently with /S (the updater installs that way).
;   makensis -DVERSION=0.9.15 -DPROGRAM_DIR=<folder of kelpa.exe> -DICON=icons/icon.ico
;            -DOUTFILE=kelpa-setup.exe installer/kelpa.nsi
; kelpa.exe is a 64-bit program, and so is its installer.
Target amd64-unicode
!include "MUI2.nsh"

!define PRODUCT "Kelpa"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelpa"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; The running program holds this mutex (src/shell/win32/window_messages.h).
!define INSTANCE_MUTEX "Local\com.kelpa.app"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Kelpa"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"

!define MUI_FINISHPAGE_RUN "$INSTDIR\kelpa.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Kelpa: reclaim disk space from AI, developer, and system caches"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "quillfen"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "quillfen"

; A running Kelpa keeps its files in use: give one that is ending (the updater's restart) up to
; ten seconds to go. One copy for the installer, one for the uninstaller.
!macro WAIT_FOR_KELPA_FUNCTION prefix
Function ${prefix}WaitForKelpaToEnd
  StrCpy $1 0
  wait:
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${INSTANCE_MUTEX}") p .r0'
    IntCmp $0 0 done
    System::Call 'kernel32::CloseHandle(p r0)'
    IntOp $1 $1 + 1
    IntCmp $1 40 done
    Sleep 250
    Goto wait
  done:
FunctionEnd
!macroend
!insertmacro WAIT_FOR_KELPA_FUNCTION ""
!insertmacro WAIT_FOR_KELPA_FUNCTION "un."

Section "Kelpa"
  SetShellVarContext current
  Call WaitForKelpaToEnd
  SetOutPath "$INSTDIR"
  File "${PROGRAM_DIR}\kelpa.exe"
  File "${PROGRAM_DIR}\WebView2Loader.dll"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Kelpa.lnk" "$INSTDIR\kelpa.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "quillfen"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kelpa.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The settings in the local data folder are the user's and stay; everything the installer or the
; program put elsewhere goes, the start-at-login entry included.
Section "Uninstall"
  SetShellVarContext current
  Call un.WaitForKelpaToEnd
  Delete "$INSTDIR\kelpa.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Kelpa.lnk"
  DeleteRegValue HKCU "${RUN_KEY}" "Kelpa"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
