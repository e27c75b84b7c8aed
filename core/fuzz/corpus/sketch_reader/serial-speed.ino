#define BAUD 115200
const long slow = 0x2580;
void setup() {
  Serial.begin(BAUD);
  Serial1.begin(slow);
}
void loop() { Serial.println(analogRead(A0)); }
