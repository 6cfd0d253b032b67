int a = M(7);
float b = M(1.5f); int c = M2(0x10);
/* int d = M(99);
   M(98) */ int e = M(5);
// int f = M(97);
const char* s = M("say \"hi\"");
const char* t = "M(96)"; int g = M(-3); // M(95)
int h = SUM(4) + M(kWidth);
int i = M(-2.75);
