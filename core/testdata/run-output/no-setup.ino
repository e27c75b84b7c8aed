void loop() {
  digitalWrite(LED_BUILTIN, HIGH);
}
