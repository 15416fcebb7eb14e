// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The Win32/COM functions of the portable layer. C linkage and Windows'
// parameter types, so that any library of the process (a GPI server among
// them) calls the same single copy in libgpiplatform.
#pragma once

#include "platform/port/types.h"

GPI_PORT_API const IID IID_IUnknown;
GPI_PORT_API const IID IID_IClassFactory;

// OLE Automation strings
GPI_PORT_API BSTR SysAllocString(const OLECHAR *psz);
GPI_PORT_API BSTR SysAllocStringLen(const OLECHAR *strIn, UINT ui);
GPI_PORT_API void SysFreeString(BSTR bstrString);
GPI_PORT_API UINT SysStringLen(BSTR pbstr);
GPI_PORT_API UINT SysStringByteLen(BSTR bstr);

// COM
GPI_PORT_API HRESULT CoInitialize(LPVOID pvReserved);
GPI_PORT_API HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
GPI_PORT_API void CoUninitialize(void);
GPI_PORT_API HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext,
                                      REFIID riid, LPVOID *ppv);
GPI_PORT_API HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved,
                                      REFIID riid, LPVOID *ppv);
GPI_PORT_API HRESULT CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext,
                                           DWORD flags, LPDWORD lpdwRegister);
GPI_PORT_API HRESULT CoRevokeClassObject(DWORD dwRegister);

// Events and waits
GPI_PORT_API HANDLE CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset,
                                 BOOL bInitialState, LPCWSTR lpName);
GPI_PORT_API HANDLE OpenEventW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
GPI_PORT_API BOOL SetEvent(HANDLE hEvent);
GPI_PORT_API BOOL ResetEvent(HANDLE hEvent);
GPI_PORT_API DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
GPI_PORT_API DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE *lpHandles, BOOL bWaitAll,
                                          DWORD dwMilliseconds);
GPI_PORT_API BOOL CloseHandle(HANDLE hObject);
GPI_PORT_API DWORD GetLastError(void);
GPI_PORT_API void SetLastError(DWORD dwErrCode);

// Code pages
GPI_PORT_API int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr,
                                     int cbMultiByte, LPWSTR lpWideCharStr, int cchWideChar);
