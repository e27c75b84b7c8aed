int count = 0;

void setup() {
  pinMode(LED_BUILTIN, OUTPUT);
}

void loop() {
  count = count + 1;
  if (count = 10) {
    digitalWrite(LED_BUILTIN, HIGH);
  }
}
