; Kelpa's per-user installer: no administrator rights, into the user's local programs folder, with
; an uninstaller; both run silently with /S. The updater adds /update: it has moved the running
; kelpa.exe aside as kelpa.exe.old, so there is no program to wait for.
;   makensis -DVERSION=0.9.15 -DPRODUCT=Kelpa -DCOMPANY=<publisher> -DDESCRIPTION=<text>
;            -DPROGRAM_DIR=<folder of kelpa.exe> -DICON=icons/icon.ico -DOUTFILE=kelpa-setup.exe
;            installer/kelpa.nsi
; The build passes the names and the version the programs' own version resources carry
; (cmake/windows_resources.cmake).
; kelpa.exe is a 64-bit program, and so is its installer.
Target amd64-unicode
!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "WinMessages.nsh"
!include "WordFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelpa"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; The running program holds this mutex, its window is of this class, and the tray menu's Quit
; reaches it as this WM_COMMAND (src/shell/win32/window_messages.h).
!define INSTANCE_MUTEX "Local\com.kelpa.app"
!define WINDOW_CLASS "KelpaMainWindow"
!define MENU_QUIT 3
; SYNCHRONIZE: the right to wait for the process or mutex.
!define WAIT_ACCESS 0x00100000
; How long a running Kelpa is waited for, in all, in milliseconds.
!define WAIT_MS 30000
; The exit codes of a run that changed nothing: a refused downgrade, and a Kelpa that would not end.
!define EXIT_DOWNGRADE_REFUSED 2
!define EXIT_KELPA_RUNNING 3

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
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${DESCRIPTION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${COMPANY}"

; A running Kelpa keeps its files in use. Its window is asked to quit, as the tray menu's Quit
; does (nothing keeps the program from that, also while it stays in the tray), and the installer
; waits for its process to end; then for the single-instance mutex to go, which also covers a
; Kelpa still starting or ending (the updater's restart). Both waits share one budget of 30
; seconds; the error flag then says Kelpa still runs. A test build takes a shorter budget from
; KELPA_TEST_INSTALLER_WAIT_MS. One copy for the installer, one for the uninstaller.
!macro WAIT_FOR_KELPA_FUNCTION prefix
Function ${prefix}AskKelpaToQuit
  ClearErrors
  StrCpy $3 ${WAIT_MS}
  !ifdef TEST_SEAMS
    ReadEnvStr $4 KELPA_TEST_INSTALLER_WAIT_MS
    StrCmp $4 "" +2
      IntOp $3 $4 + 0
  !endif
  System::Call 'kernel32::GetTickCount() i .r5'
  FindWindow $0 "${WINDOW_CLASS}"
  IntCmp $0 0 waitmutex
  System::Call 'user32::GetWindowThreadProcessId(p r0, *i .r1)'
  System::Call 'kernel32::OpenProcess(i ${WAIT_ACCESS}, i 0, i r1) p .r2'
  System::Call 'user32::PostMessageW(p r0, i ${WM_COMMAND}, p ${MENU_QUIT}, p 0)'
  IntCmp $2 0 waitmutex
  System::Call 'kernel32::WaitForSingleObject(p r2, i r3)'
  System::Call 'kernel32::CloseHandle(p r2)'
  waitmutex:
    System::Call 'kernel32::OpenMutexW(i ${WAIT_ACCESS}, i 0, w "${INSTANCE_MUTEX}") p .r0'
    IntCmp $0 0 done
    System::Call 'kernel32::CloseHandle(p r0)'
    ; What is left of the budget, the wait for the process included.
    System::Call 'kernel32::GetTickCount() i .r1'
    IntOp $1 $1 - $5
    IntCmp $1 $3 stillrunning 0 stillrunning
    Sleep 250
    Goto waitmutex
  stillrunning:
    SetErrors
  done:
FunctionEnd

; Asks, then tells a user whose Kelpa would not end; a silent run fails at once, with its own exit
; code. By then Kelpa was asked to quit and may have taken its tray icon away.
Function ${prefix}WaitForKelpaToEnd
  retry:
    Call ${prefix}AskKelpaToQuit
    IfErrors 0 ended
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Kelpa is still running after 30 seconds. Wait until it has ended, or end kelpa.exe in Task Manager, then choose Retry." /SD IDCANCEL IDRETRY retry
    SetErrorLevel ${EXIT_KELPA_RUNNING}
    Abort "Kelpa is still running."
  ended:
FunctionEnd
!macroend
!insertmacro WAIT_FOR_KELPA_FUNCTION ""
!insertmacro WAIT_FOR_KELPA_FUNCTION "un."

; An older installer over a newer Kelpa would take the user back a version without a word (Apps &
; features then shows the older one). Run by hand it asks first, No being the default; silent runs
; take that No and fail with exit code 2 (EXIT_DOWNGRADE_REFUSED), so a script or a stale download cannot downgrade quietly.
; The updater installs only a newer release, which passes.
Function .onInit
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  StrCmp $0 "" done
  ; 1: the installed version is the newer one.
  ${VersionCompare} "$0" "${VERSION}" $1
  IntCmp $1 1 0 done done
  MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 "A newer Kelpa ($0) is installed. Replace it with the older version ${VERSION}?" /SD IDNO IDYES done
  SetErrorLevel ${EXIT_DOWNGRADE_REFUSED}
  Abort
  done:
FunctionEnd

Section "Kelpa"
  SetShellVarContext current
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/update" $R1
  IfErrors 0 +2
    Call WaitForKelpaToEnd
  SetOutPath "$INSTDIR"
  ; What an earlier update moved aside, unless it still runs.
  Delete "$INSTDIR\kelpa.exe.old"
  File "${PROGRAM_DIR}\kelpa.exe"
  File "${PROGRAM_DIR}\WebView2Loader.dll"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Kelpa.lnk" "$INSTDIR\kelpa.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kelpa.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; What Apps & features shows as the size: the installed files, in KiB.
  ${GetSize} "$INSTDIR" "/S=0K /G=0" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The settings in the local data folder are the user's and stay; everything the installer or the
; program put elsewhere goes, the start-at-login entry included.
Section "Uninstall"
  SetShellVarContext current
  Call un.WaitForKelpaToEnd
  Delete "$INSTDIR\kelpa.exe"
  Delete "$INSTDIR\kelpa.exe.old"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Kelpa.lnk"
  DeleteRegValue HKCU "${RUN_KEY}" "Kelpa"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
