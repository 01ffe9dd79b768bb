@echo off
rem zrp-setup.cmd: makes a working folder for zrp.exe, for one game server.
rem
rem   zrp-setup DIR
rem
rem DIR (made when missing) gets what zrp-setup --dos makes, copied from the
rem folder TEMPLATE beside this script: zrp.cfg (HTMLOUTPUT=www\, the lines
rem LOCALDATABASE=TRUE, SQLDATABASE=TRUE, SITESTYLE=MODERN, FOLLOWLOG=TRUE and
rem LOGDIALECT=AUTO, and every other setting as a comment line), DB (the
rem games database and the store) and www, the
rem site and the only folder to serve: www\LOGS (the pages), www\DATA and
rem www\DOCS (the site files). Nothing that is there already is touched: when
rem DIR holds zrp.cfg, DB or www, it stops with a message and exit code 1
rem before it writes anything.
rem Exit codes: 0 made, 1 refused or failed, 2 wrong use.
setlocal EnableExtensions EnableDelayedExpansion
if "%~1"=="" goto usage
if not "%~2"=="" goto usage
set "dir=%~1"
set "template=%~dp0TEMPLATE"
if not exist "%template%\zrp.cfg" (
  >&2 echo zrp-setup: no site files found in %template%
  exit /b 1
)
if exist "%dir%\" goto check
if exist "%dir%" (
  >&2 echo zrp-setup: %dir% exists and is no folder
  exit /b 1
)
goto make

:check
rem Windows finds names in any letter case, so "WWW" counts as www.
set "taken="
for %%n in (zrp.cfg DB www) do if exist "%dir%\%%n" set "taken=!taken! %%n"
if defined taken (
  >&2 echo zrp-setup: refusing to overwrite what is in %dir%:%taken% ^(nothing was changed^)
  exit /b 1
)

:make
if not exist "%dir%\" mkdir "%dir%"
if not exist "%dir%\" (
  >&2 echo zrp-setup: cannot make the folder %dir%
  exit /b 1
)
xcopy "%template%" "%dir%" /E /I /Q /Y >nul
if errorlevel 1 (
  >&2 echo zrp-setup: cannot copy %template% to %dir%
  exit /b 1
)
echo made %dir%: zrp.cfg, DB, www\LOGS, www\DATA, www\DOCS
echo next: set LOGFILE in %dir%\zrp.cfg (see README-WINDOWS.TXT), then run zrp.exe
echo       in %dir% and serve %dir%\www alone (the site starts at www\LOGS\INDEX.HTM)
exit /b 0

:usage
>&2 echo usage: zrp-setup DIR
>&2 echo makes DIR a working folder for zrp.exe: zrp.cfg, DB, and the site folder www
exit /b 2
