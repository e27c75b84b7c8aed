void setup() {
  pinMode(LED_BUILTIN, OUTPUT);
}
