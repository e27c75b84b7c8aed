void setup() {
  int x = "hello" * 2;
}

void loop() {
}
