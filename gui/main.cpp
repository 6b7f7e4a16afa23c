// The dialog program kavrel.
#include "gui/application.h"
#include "platform/heap.h"

int main(int argc, char** argv) {
  keepfreedheap();
  return KavrelMain(argc, argv);
}
