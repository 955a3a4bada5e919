@echo off
rem Runs the tests of kvale.dll that this archive holds: every test program of x86\ (on any
rem Windows) and of x64\ (on a 64-bit Windows), each with the kvale.dll and the stand-in
rem lsapi.dll beside it. Prints each program's summary and, last, one line
rem "N passed, N failed" (", N skipped" where cases could not run here). Exits 1 when anything
rem failed, 2 when the run could not start.
rem
rem "run-tests.cmd x86" or "run-tests.cmd x64" runs the programs of that folder alone.
rem
rem Logs and every file the tests make go under %TEMP%: the logs to %TEMP%\kvale-tests, made
rem anew at each run. Nothing is written beside this file.
rem
rem Each program runs through kvale-time-limit.exe (beside it), which ends it, and whatever it
rem started, when it still runs after a time limit: 900 s, where a program takes under a
rem minute under Wine, so that a case that hangs (a window or a message that never comes on
rem some Windows) costs a quarter of an hour and not the whole run. Such a program counts as
rem failed under its name and its log is kept. KVALE_TEST_LIMIT, in seconds, sets another limit.
setlocal EnableExtensions DisableDelayedExpansion
set "here=%~dp0"
set only=
if "%~1"=="" goto :chosen
if /i "%~1"=="x86" set only=x86
if /i "%~1"=="x64" set only=x64
if defined only goto :chosen
echo run-tests: "%~1" is neither x86 nor x64; with no argument both run
exit /b 2
:chosen
set limit=900
if defined KVALE_TEST_LIMIT set "limit=%KVALE_TEST_LIMIT%"
if not defined TEMP (
  echo run-tests: TEMP is not set, so there is nowhere to write the logs
  exit /b 2
)
set "logs=%TEMP%\kvale-tests"
if exist "%logs%\" rd /s /q "%logs%"
md "%logs%" 2>nul
if exist "%logs%\" goto :logsmade
echo run-tests: cannot make %logs%
exit /b 2
:logsmade
set passed=0
set failed=0
set skipped=0
rem A 32-bit cmd on a 64-bit Windows has x86 in the first and AMD64 in the second.
set wide=no
if /i "%PROCESSOR_ARCHITECTURE%"=="AMD64" set wide=yes
if /i "%PROCESSOR_ARCHITEW6432%"=="AMD64" set wide=yes

echo kvale.dll tests, logs in %logs%
if not "%only%"=="x64" call :folder x86 x64
if "%only%"=="x86" goto :summed
if "%wide%"=="yes" (
  call :folder x64 x86
) else (
  echo.
  echo x64: not run, this Windows is not a 64-bit x64 Windows
)
:summed

echo.
set "total=%passed% passed, %failed% failed"
if not "%skipped%"=="0" set "total=%total%, %skipped% skipped"
set code=0
if not "%failed%"=="0" set code=1
echo %total%
rem Started from Explorer (a double click), the window stays until a key is pressed: Explorer
rem names this file by its full path in the command line of the cmd it starts; a console, or a
rem script that runs "cmd /c run-tests.cmd", does not. The quotes are taken out before the
rem comparison. (Wine's cmd has no command line to tell.)
set "started=%cmdcmdline%"
if not defined started goto :done
set "started=%started:"=%"
call set "rest=%%started:%~f0=%%"
if "%rest%"=="%started%" goto :done
echo.
echo Press any key to close this window.
pause >nul
:done
exit /b %code%

rem :folder ARCH OTHER runs each test program of ARCH\, OTHER being the other architecture's
rem folder, whose kvale.dll the tests read as well.
:folder
if not exist "%here%%1\" (
  echo %1: the folder %1 is missing from the archive
  set /a failed+=1
  goto :eof
)
if not exist "%here%%1\kvale-time-limit.exe" (
  echo %1: kvale-time-limit.exe is missing from the archive
  set /a failed+=1
  goto :eof
)
set found=no
pushd "%here%%1"
for %%p in (kvale_tests*.exe) do call :program %1 %2 "%%~fp" "%%~np"
popd
if "%found%"=="no" (
  echo %1: no test program in %1
  set /a failed+=1
)
goto :eof

rem :program ARCH OTHER "PATH" "NAME" runs one test program from the logs folder (for at most
rem the time limit), its output in
rem ARCH-NAME.log, GoogleTest's report in ARCH-NAME.xml and the run's summary in
rem ARCH-NAME.counts and ARCH-NAME.txt.
:program
set found=yes
set "base=%logs%\%1-%~4"
set "KVALE_OTHER_DLL=%here%%2\kvale.dll"
set "KVALE_SUMMARY=%base%"
echo.
echo %1\%~4.exe
pushd "%logs%"
"%here%%1\kvale-time-limit.exe" %limit% "%~3" "--gtest_output=xml:%base%.xml" >"%base%.log" 2>&1
set status=%errorlevel%
popd
set "KVALE_SUMMARY="
set "KVALE_OTHER_DLL="
rem 124: still running at the time limit, and ended.
if not "%status%"=="124" goto :ended
echo   FAILED  still running after %limit% s, so it was ended: see %base%.log
set /a failed+=1
goto :eof
:ended
if exist "%base%.counts" goto :counted
echo   FAILED  the program ended before its summary, exit status %status%: see %base%.log
set /a failed+=1
goto :eof
:counted
set p=0
set f=0
set s=0
for /f "usebackq tokens=1-3" %%a in ("%base%.counts") do set /a p=%%a, f=%%b, s=%%c
type "%base%.txt"
echo   %p% passed, %f% failed, %s% skipped
set /a passed+=p, failed+=f, skipped+=s
if "%status%"=="0" goto :eof
if not "%f%"=="0" goto :eof
echo   FAILED  exit status %status% with no failed case: see %base%.log
set /a failed+=1
goto :eof
