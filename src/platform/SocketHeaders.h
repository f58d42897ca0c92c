#pragma once

// The system's socket headers, for sources that fill in addresses themselves
// (sockaddr_in, getaddrinfo, inet_pton, htonl). Include it only in .cpp files: on
// Windows it brings in <windows.h>.

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif
