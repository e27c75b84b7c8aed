void setup() {
  Serial.begin(9600);
}

void loop() {
  Serial.printn("hi");
  delay(500);
}
