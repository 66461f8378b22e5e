; The installer, in Russian as the program is: for all users (the
; program's folder under Program Files, which needs an administrator) or
; for the current user only (the user's own programs folder, which needs
; no rights at all). Either way a Start-menu entry with the house icon, an
; entry in the list of installed programs, and an uninstaller that takes
; all of it away again.
; makensis -DVERSION=... -DFILES=... -DSIZE_KB=... -DICON=... -DLICENSE=... -DOUTFILE=... tivlon.nsi
;
; On the command line, as well as /S for a silent install:
;   /CurrentUser  for the current user only, without administrator rights
;   /AllUsers     for all users (an administrator's account)
; The installer and the uninstaller end with these codes:
;   0  done                    1  cancelled
;   2  failed                  3  Тивлон is running and was not closed
;   4  a newer version is installed and was kept
; A 64-bit installer for the 64-bit program, so it runs where the program does.
Target amd64-unicode
SetCompressor /SOLID lzma

!define NAME "Тивлон"
!define PUBLISHER "Тивлон developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tivlon"
; The program holds this mutex while it runs.
!define RUNNING_MUTEX "Tivlon.Running"
!define EXIT_RUNNING 3
!define EXIT_NEWER 4
!include "${FILES}"
!ifdef SIGN
    !finalize '"${SIGN}" "%1"'
    !uninstfinalize '"${SIGN}" "%1"'
!endif

Name "${NAME}"
OutFile "${OUTFILE}"
; An ASCII folder name: shortcut targets are also stored in the ANSI code page.
!define MULTIUSER_INSTALLMODE_INSTDIR "Tivlon"
!define MULTIUSER_USE_PROGRAMFILES64
; Highest: an administrator is asked once and may choose either; anyone
; else installs for themselves without being asked.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
; A reinstall goes where the last one went.
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INIT_FUNCTIONQUIT RefuseAllUsers
!define MULTIUSER_INIT_TEXT_ALLUSERSNOTPOSSIBLE "Установить ${NAME} для всех пользователей может только администратор. Установите его для себя: «только для текущего пользователя» (/CurrentUser)."
; The uninstaller finds its mode from where it is, not from the account.
!define MULTIUSER_NOUNINSTALL
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include WordFunc.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\tivlon.exe"
!define MUI_ABORTWARNING
BrandingText "${NAME} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${NAME}"
VIAddVersionKey /LANG=0 "FileDescription" "${NAME}: установка"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "© 2026 ${PUBLISHER}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"

; The program's licence, shown before anything is installed.
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

; Waits until Тивлон is closed, asking the person to close it; silently,
; or when they cancel, ends with EXIT_RUNNING.
!macro WAIT_FOR_CLOSE
    ${Do}
        System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${RUNNING_MUTEX}") p .r0'
        ${If} $0 P= 0
            ${Break}
        ${EndIf}
        System::Call 'kernel32::CloseHandle(p r0)'
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
            "${NAME} запущен. Закройте его окно, затем повторите." /SD IDCANCEL IDRETRY +3
        SetErrorLevel ${EXIT_RUNNING}
        Quit
    ${Loop}
!macroend

Function RefuseAllUsers
    SetErrorLevel 2
    Quit
FunctionEnd

Function .onInit
    SetRegView 64
    !insertmacro MULTIUSER_INIT
    !insertmacro WAIT_FOR_CLOSE
FunctionEnd

; An installation already there in the chosen place of the registry: an
; older or the same version is uninstalled silently first, so that one
; folder and one entry remain; a newer one is kept unless the person says
; otherwise.
Function RemovePrevious
    ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == ""
    ${OrIfNot} ${FileExists} "$0\uninstall.exe"
        Return
    ${EndIf}
    ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" "DisplayVersion"
    ${VersionCompare} "$1" "${VERSION}" $2
    ${If} $2 == 1
        MessageBox MB_YESNO|MB_ICONQUESTION \
            "Уже установлена более новая версия ${NAME} ($1). Заменить её версией ${VERSION}?" /SD IDNO IDYES +3
        SetErrorLevel ${EXIT_NEWER}
        Quit
    ${EndIf}
    ; _? keeps the uninstaller where it is and waits for it.
    ExecWait '"$0\uninstall.exe" /S _?=$0' $2
    ${If} $2 != 0
        MessageBox MB_OK|MB_ICONSTOP "Не удалось удалить версию $1 из $0." /SD IDOK
        SetErrorLevel 2
        Quit
    ${EndIf}
    Delete "$0\uninstall.exe"
    RMDir "$0"
FunctionEnd

Section
    SetRegView 64
    Call RemovePrevious
    !insertmacro InstallFiles
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\tivlon.exe" "" "$INSTDIR\tivlon.exe" 0 \
        SW_SHOWNORMAL "" "Автомат, управляемый событиями: состояния, переходы и журнал"

    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tivlon.exe,0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The uninstaller belongs to the current user's installation when that is
; the one registered in its folder, and to all users' otherwise.
Function un.onInit
    SetRegView 64
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
        SetShellVarContext current
    ${Else}
        SetShellVarContext all
        UserInfo::GetAccountType
        Pop $1
        ${If} $1 != "Admin"
        ${AndIf} $1 != "Power"
            MessageBox MB_OK|MB_ICONSTOP "Удалить ${NAME}, установленный для всех пользователей, может только администратор." /SD IDOK
            SetErrorLevel 2
            Quit
        ${EndIf}
    ${EndIf}
    !insertmacro WAIT_FOR_CLOSE
FunctionEnd

Section "Uninstall"
    SetRegView 64
    Delete "$SMPROGRAMS\${NAME}.lnk"
    !insertmacro RemoveFiles
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
