// Program entry of the game.
#include <cstdio>

int main(int, char**) {
  std::printf("varnok: started\n");
  return 0;
}
