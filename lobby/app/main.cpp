// Lobby: the game platform's lobby client.
#include "lobby/LobbyApp.h"

int main(int argc, char** argv) { return LobbyMain(argc, argv); }
